/*
 * Runs the download's progress window from creation to teardown. FormCreate lays out the controls,
 * creates the stop event and starts the clip; a confirmed Cancel signals that event and closes the
 * window, and FormDestroy releases what FormCreate acquired.
 */
#include "app/FeedsBrowserProgress.h"

#include "app/Resources.h"
#include "download/InternetUtils.h"
#include "platform/Module.h"

namespace {

constexpr int ClipResource = 256;
constexpr int ClipStopFrame = 26;  // frames 1..26 of the clip, repeated

// The window's layout in client pixels.
constexpr int kClientWidth = 378, kClientHeight = 161;
constexpr platform::TControlBounds kLayout[] = {
    {IDC_ANIPROCESS, 53, 8, 272, 60},
    {IDC_LBLOPERATION, 8, 80, 361, 26},
    {IDC_BTNCANCEL, 151, 128, 75, 25},
};

}  // namespace

TfrmFeedsLoader::TfrmFeedsLoader() : TForm(IDD_FEEDSLOADER) {
    OnCommand(IDC_BTNCANCEL, &TfrmFeedsLoader::btnCancelClick);
    visibleOnCreate_ = true;
}

void TfrmFeedsLoader::FormCreate() {
    ApplyLayout(kClientWidth, kClientHeight, kLayout);
    CenterOnScreen();
    StopEvent = std::make_unique<platform::TEvent>(StopEventName, true, false);
    SetItemFont(IDC_LBLOPERATION, "Tahoma", -11, true);
    // The clip is a resource of a system library; without it the window simply
    // shows no animation.
    AnimationModule = platform::LoadLibraryByName("shdocvw.dll");
    const HWND ani = Item(IDC_ANIPROCESS);
    // Frames count from 0 here, so the 26 frames are 0 to 25.
    if (platform::AnimateOpenResource(ani, AnimationModule.Get(), ClipResource))
        platform::AnimatePlay(ani, 0, ClipStopFrame - 1);
    platform::Application().SetTitle(platform::LoadResString(IDS_LOADER_TITLE));
}

// The animation is closed before its module is released, because the clip is a resource inside
// that module.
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
    // Signalled before Close, since FormDestroy resets StopEvent and nothing would be left to
    // signal. Any answer but Yes has already returned, leaving the download running.
    if (StopEvent) StopEvent->SetEvent();
    Close();
}
