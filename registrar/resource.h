/*
 * String ids whose text names each menu entry's registry key.
 */
#pragma once
#define IDS_MENU_ADD_NEWS   65412
#define IDS_MENU_ADD_FEEDS  65413
