#pragma once
// What Lookfar shows, as the tests expect to read it: captions of its windows
// and boxes, and their texts. The one place the tests take them from; the
// program's resource ids come from its own headers (app/Resources.h,
// app/BrowserRes.h).
namespace testutil {

// Lookfar's argument starts with 14 characters that nothing reads; the URL
// follows.
inline constexpr char kPrefix[] = "xmlnewsfeeds:/";

// The progress window, and its cancel confirmation.
inline constexpr char kLoaderCaption[] = "Downloading a list of XML news channels...";
inline constexpr char kLoaderText[] =
    "Downloading a list of XML news channels from Internet.\r\n"
    "This operation can last several minutes, please wait...";
inline constexpr char kCancelCaption[] = "Stop downloading a list of XML news channels";
inline constexpr char kCancelText[] = "Are you sure want to cancel processing of a list of channels?";

// The main flow's error boxes.
inline constexpr char kErrorCaption[] = "Error processing a list of XML news channels";
inline constexpr char kDownloadText[] = "Cannot download a list of XML news channels";
inline constexpr char kFormatText[] = "Cannot proceed a list of XML news channels: unsupported format";

// The browser window: its caption, the application's title while it is
// open, and the status bar's hint.
inline constexpr char kBrowserCaption[] = "Browse XML news channels";
inline constexpr char kBrowserTitle[] = "Browse a list of XML news channels";
inline constexpr char kHint[] = "Choose the news channel and double click on a row to subscribe";

// The subscribe dialog and the About box.
inline constexpr char kAddCaption[] = "Add XML news channel to sidebar";
inline constexpr char kAboutCaption[] = "About";
// The box that refuses a channel whose address is not http or https.
inline constexpr char kRefusedCaption[] = "Cannot add XML news channel to sidebar";

// The stand-in sidebar's windows: its listener, and its help file's title,
// which the help viewer shows as its caption.
inline constexpr char kListenerCaption[] = "Tallyrail stand-in sidebar";
inline constexpr char kHelpViewerCaption[] = "Tallyrail stand-in help";

}  // namespace testutil
