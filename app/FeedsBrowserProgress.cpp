#include "app/FeedsBrowserProgress.h"

#include "app/Resources.h"
#include "download/InternetUtils.h"
#include "platform/Module.h"

namespace {
constexpr int ClipResource = 256;
constexpr int ClipStopFrame = 26;  // frames 1..26 of the clip, repeated
}  // namespace

TfrmFeedsLoader::TfrmFeedsLoader() : TForm(IDD_FEEDSLOADER) {
    OnCommand(IDC_BTNCANCEL, &TfrmFeedsLoader::btnCancelClick);
    visibleOnCreate_ = true;
}

void TfrmFeedsLoader::FormCreate() {
    StopEvent = std::make_unique<platform::TEvent>(StopEventName, true, false);
    SetItemFont(IDC_LBLOPERATION, "Tahoma", -11, true);
    // The clip is a resource of a system library; without it the window simply
    // shows no animation.
    AnimationModule = platform::LoadLibraryByName("shdocvw.dll");
    const HWND ani = Item(IDC_ANIPROCESS);
    if (platform::AnimateOpenResource(ani, AnimationModule.Get(), ClipResource))
        platform::AnimatePlay(ani, 0, ClipStopFrame - 1);
    platform::Application().SetTitle(platform::LoadResString(IDS_LOADER_TITLE));
}

void TfrmFeedsLoader::FormDestroy() {
    platform::AnimateClose(Item(IDC_ANIPROCESS));
    AnimationModule.Reset();
    StopEvent.reset();
}

void TfrmFeedsLoader::btnCancelClick() {
    const int answer = platform::Application().MessageBox(platform::LoadResString(IDS_CANCEL_CONFIRM),
                                                          platform::LoadResString(IDS_CANCEL_CAPTION),
                                                          MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    if (StopEvent) StopEvent->SetEvent();
    Close();
}
