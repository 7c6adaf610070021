#pragma once
// Resource ids of the channel preview window: template 440, controls 1400
// up (see Resources.h for the whole program's map).
#define IDD_PREVIEW             440
#define IDC_PVTITLE             1401
#define IDC_PVDESCRIPTION       1402
#define IDC_PVITEMS             1403
#define IDC_PVSTATUS            1404
#define IDC_PVSUBSCRIBE         1405
// Cancel while the channel loads, Close afterwards; Esc reaches it either way.
#define IDC_PVCANCEL            IDCANCEL
