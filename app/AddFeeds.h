#pragma once
// The subscribe dialog: confirms the title under which a channel becomes a
// sidebar tab (editable) and shows its URL (read-only). Both boxes hold wide
// text, so a title in any script is shown and edited as written; the strings
// going in and out are UTF-8.
#include <string>

#include "platform/Forms.h"

class TfrmAddFeeds : public platform::TForm {
public:
    TfrmAddFeeds();

    // The boxes' text as UTF-8 (the title and the URL box).
    std::string ItemTextUtf8(int id) const;
    void SetItemTextUtf8(int id, const std::string& text);

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void edTitleChange();
    void btnOKClick();
    void UpdateOKButton();
};

// Runs the dialog modally over the main window. True when the user accepted
// with OK; only then is title set to the text of the title box, as typed.
bool ShowAddFeedsDialog(std::string& title, const std::string& url);

// Why a channel at `url` is not subscribed; "" when it may be. A directory
// is untrusted and can name any address (javascript:, file:, a UNC path):
// only one the preview would open, an http or https address in its safe
// form, becomes a tab, and the tab then holds `url` exactly as the dialog
// shows it.
std::string SubscribeRefusal(const std::string& url);
// True when `url` may be subscribed; otherwise shows the box that says the
// channel is not added and why, and returns false.
bool SubscribeAllowed(const std::string& url);
