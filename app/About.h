#pragma once
// The About box: the program's icon, name, version and what it is for.
#include "platform/Forms.h"

class TAboutBox : public platform::TForm {
public:
    TAboutBox();

protected:
    void FormCreate() override;
};

// Shows the About box modally; it is gone when this returns, also on error.
void ShowAboutBox();
