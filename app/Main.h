#pragma once
// The main flow: one call is Lookfar's whole life.
class TFeedsParser;

void RunMain();

// The success path: the channel browser on the parsed directory, shown
// modally and destroyed when it closes.
void ShowChannelBrowser(TFeedsParser& parser);
