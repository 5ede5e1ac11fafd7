// The saver window TForm6: its handlers and the frame loop Proggy. How the
// pixels, the frame pace and the events flow through them, and where each part
// runs, is told once, in docs/architecture.md, "How it runs".
#include "Unit6.h"

#include "Application.h"
#include "CommandLine.h"
#include "FramePace.h"
#include "FrameColours.h"
#include "FrameRules.h"
#include "MessageClock.h"
#include "PixelPass.h"
#include "Screen.h"
#include "StrToInt.h"

TForm6* Form6 = nullptr;
bool BeendenX = false;
bool Schliessbar = false;

namespace {
// Whether FormCreate got past choosing the pixel pass and loading the picture.
// When either fails, the rest of the set-up never runs; the run then ends once
// the report is closed.
bool SetUpDone = false;

std::wstring PictureFileName() { return ExtractFilePath(ParamStr(0)) + L"Screensaver.bmp"; }

bool IsPreview() { return ParamStr(1) == L"/p"; }
}  // namespace

void TForm6::Publish(TPublisher& p) {
    p.Component("Image1", Image1);
    p.Component("Image2", Image2);
    p.Component("Label1", Label1);
    p.Component("Timer1", Timer1);
    p.Event("FormCreate", [this](TObject* s) { FormCreate(s); });
    p.Event("FormActivate", [this](TObject* s) { FormActivate(s); });
    p.KeyEvent("FormKeyDown", [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); });
    p.Event("Label1MouseLeave", [this](TObject* s) { Label1MouseLeave(s); });
    p.Event("Timer1Timer", [this](TObject* s) { Timer1Timer(s); });
}

void TForm6::FormCreate(TObject*) {
    SetHeight(Screen->Height());
    SetWidth(Screen->Width());
    ChooseTurnHues();  // a pass named in VELORIN_PASS that cannot run is reported here
    Image1->Picture()->LoadFromFile(PictureFileName());
    SetUpDone = true;
    SetCursor(crNone);
    BeendenX = false;
    Label1->SetWidth(30);
    Label1->SetHeight(30);
    POINT pointer{0, 0};
    ::GetCursorPos(&pointer);
    Label1->SetTop(pointer.y - 15);
    Label1->SetLeft(pointer.x - 15);
    OnFirstPointerReport = [this](POINT report) { FirstPointerReport(report); };
    SetCursor(crNone);
    Schliessbar = true;
    if (IsPreview()) PreviewSetUp();
}

void TForm6::FirstPointerReport(POINT report) {
    // The position FormCreate read may be one the pointer had already left: under
    // Wine, within a tenth of a second of the last move a window of Wine's saw,
    // GetCursorPos gives that move's position, though the pointer has moved on
    // since over no window of Wine's (a saver that ended by the pointer, and the
    // next one started at once). The window's first pointer report says where
    // the pointer is: a square it does not lie in is placed around it, so that
    // the saver ends when the pointer leaves it, not at this report.
    const RECT square = Label1->BoundsRect();
    if (!Schliessbar || ::PtInRect(&square, report)) return;
    Label1->SetTop(report.y - 15);
    Label1->SetLeft(report.x - 15);
}

void TForm6::PreviewSetUp() {
    SetCursor(crUnregistered);
    Schliessbar = false;
    HWND host = reinterpret_cast<HWND>(static_cast<intptr_t>(_StrToInt(ParamStr(2))));
    if (!::IsWindow(host)) {
        // Nowhere to show the preview: end at once, showing nothing.
        Application->ShowMainForm = false;
        BeendenX = true;
        Application->Terminate();
        return;
    }
    RECT hostRect{};
    ::GetWindowRect(host, &hostRect);
    SetBounds(0, 0, hostRect.right - hostRect.left, hostRect.bottom - hostRect.top);
    SetBorderStyle(bsNone);
    Image2->SetVisible(true);
    ::SetParent(Handle(), host);
    Timer1->SetEnabled(true);
}

void TForm6::FormActivate(TObject*) {
    if (!SetUpDone) {
        // The pass or the picture was refused and its report is closed: the run ends,
        // as the watchdog ends it when it ticks while the report is open.
        BeendenX = true;
        Application->Terminate();
    }
    if (!IsPreview()) Proggy();
}

void TForm6::FormKeyDown(TObject*, uint16_t&, TShiftState) {
    if (Schliessbar) {
        BeendenX = true;
        Application->Terminate();
    }
}

void TForm6::Label1MouseLeave(TObject*) {
    if (Schliessbar) {
        BeendenX = true;
        Application->Terminate();
    }
}

void TForm6::Timer1Timer(TObject*) {
    if (!::IsWindowVisible(Form6->Handle())) {
        BeendenX = true;
        Application->Terminate();
    }
}

void TForm6::Proggy() {
    TMessageClock waiter;
    TFramePace pace(waiter, kScheduledFramesPerSecond);
    PrepareTurnHues();  // so that no frame waits for the pass's memory
    TFrameColours colours(TurnHues, TurnHuesPixelsAColour());
    bool loaded = true;  // the picture FormCreate loaded
    int32_t i = 0;
    do {
        pace.FrameStarts();
        ++i;
        if (i == kReloadPeriod) {
            Image1->Picture()->LoadFromFile(PictureFileName());
            loaded = true;
            i = 0;
        }

        TBitmap* bitmap = Image1->Picture()->Bitmap();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetWidth(Image1->Width());
        bitmap->SetHeight(Image1->Height());

        // Every pixel turned once a frame: each of the picture's colours through
        // TurnHues and every pixel written from them, or, until its colours are
        // learnt (or where they do not pay), every pixel through TurnHues. The
        // rows lie one after another.
        colours.Turn(bitmap->ScanLine(0), size_t(bitmap->Width()) * size_t(bitmap->Height()), loaded);
        loaded = false;

        Image1->Invalidate();
        Application->ProcessMessages();
        pace.WaitForNextFrame(BeendenX);
        // While the display is off nobody sees a frame: none is made, no file
        // is read, and the loop sleeps until a message comes (a key, the
        // pointer, the watchdog's tick, the display coming back). The saver
        // never holds the display awake: it sets no ES_DISPLAY_REQUIRED and
        // makes no power request, so the system turns it off as its plan says.
        pace.WaitWhilePaused(DisplayOff(), BeendenX);
    } while (!BeendenX);
}
