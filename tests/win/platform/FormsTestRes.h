/*
 * Distinct ids by which the form tests name their dialog and route its commands.
 */
#pragma once
#define IDD_TEST 100
#define IDC_EDIT 101
#define IDC_THROW 102
#define IDC_DONE 103
#define IDC_HELPCMD 104
