#pragma once
// Resource ids of the browser window with its menu, the subscribe dialog and
// the About box: templates 400-439, controls and commands 1000-1399 (see
// Resources.h for the whole program's map).
#define IDI_LOOKFAR             1

#define IDD_BROWSER             400
#define IDC_SBSTATUS            1001
#define IDC_LVBROWSER           1002

// The popup menu's items, and the commands its shortcuts send (IDM_POPUP,
// IDM_COPY and IDM_SELECTALL have no item).
#define IDM_PMBROWSER           430
#define IDM_SUBSCRIBE           1101
#define IDM_HELP                1102
#define IDM_ABOUT               1103
#define IDM_POPUP               1104
#define IDM_COPY                1105
#define IDM_PREVIEW             1106
#define IDM_CHECK               1107
#define IDM_SELECTALL           1108

#define IDD_ADDFEEDS            410
#define IDC_LABEL1              1201
#define IDC_LABEL2              1202
#define IDC_EDTITLE             1203
#define IDC_LABEL3              1204
#define IDC_EDURL               1205

#define IDD_ABOUTBOX            420
#define IDC_PANEL1              1301
#define IDC_PROGRAMICON         1302
#define IDC_PRODUCTNAME         1303
#define IDC_VERSION             1304
#define IDC_COMMENTS            1305
