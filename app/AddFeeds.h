#pragma once
// The subscribe dialog: confirms the title under which a channel becomes a
// sidebar tab (editable) and shows its URL (read-only).
#include <string>

#include "platform/Forms.h"

class TfrmAddFeeds : public platform::TForm {
public:
    TfrmAddFeeds();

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
