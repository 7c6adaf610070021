#pragma once
// Lookfar's resource ids, one header per part of the program, in the order
// Lookfar.rc declares them:
//   Resources.h   the string table (65296 up), the progress window (200 up)
//   BrowserRes.h  the browser window, its menu, the subscribe dialog and the
//                 About box (templates 400-439, controls 1000-1399)
//   PreviewRes.h  the channel preview (template 440, controls 1400 up)
//
// The string table. Texts are loaded when they are used.
#define IDS_BROWSER_HINT        65296
#define IDS_CHANNEL_COUNT       65297
#define IDS_LOADER_TITLE        65321
#define IDS_CANCEL_CONFIRM      65322
#define IDS_CANCEL_CAPTION      65323
#define IDS_ERROR_CAPTION       65324
#define IDS_ERROR_DOWNLOAD      65325
#define IDS_ERROR_FORMAT        65326
#define IDS_BROWSER_TITLE       65327

// The progress window's template and controls.
#define IDD_FEEDSLOADER         200
#define IDC_ANIPROCESS          201
#define IDC_LBLOPERATION        202
// Cancel is both the default button and the cancel button: Enter and Esc
// both reach it.
#define IDC_BTNCANCEL           IDCANCEL
