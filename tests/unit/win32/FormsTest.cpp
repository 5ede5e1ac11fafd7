// The window layer's dispatch, driven with real window messages.
#include "Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "Exceptions.h"
#include "PowerSetting.h"

namespace {
// The handlers that ran, in order, each by its name (a key with its code:
// "FormKeyDown 65"); compared whole, so that an event in the wrong place or
// one too many fails as a missing one does.
using Events = std::vector<std::string>;

// The name passed to TForm picks the layout, which TFormLackingAHandler below shares. Each handler
// only appends its name to events_, so a test sends messages and then compares what Take returns.
class TTestForm : public TForm {
public:
    TTestForm() : TForm(L"TTestForm") {}
    // Null until Create binds them through the names given in Publish; a creation that fails early
    // leaves them null.
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TTimer* Timer1 = nullptr;

    // The events since the last call.
    Events Take() { return std::exchange(events_, {}); }

protected:
    // The strings here must match the names in the layout, since a handler the layout asks for and
    // does not find makes Create throw.
    void Publish(TPublisher& p) override {
        p.Component("Image1", Image1);
        p.Component("Label1", Label1);
        p.Component("Timer1", Timer1);
        p.KeyEvent("FormKeyDown", [this](TObject*, uint16_t& key, TShiftState) {
            events_.push_back("FormKeyDown " + std::to_string(key));
        });
        // These handlers share one signature, so one loop serves them. The name is captured by
        // value; it points to a string literal and so stays valid after the loop.
        for (const char* name : {"FormCreate", "FormActivate", "Image1MouseEnter", "Image1MouseLeave",
                                 "Label1MouseEnter", "Label1MouseLeave", "Timer1Timer"})
            p.Event(name, [this, name](TObject*) { events_.push_back(name); });
    }

private:
    Events events_;
};

// Packs a position as mouse messages carry it, x in the low word and y in the high word: 60, 50
// becomes 0x0032003C.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// A sent key message does not change the thread's key state, so a modifier has to be put there by
// hand. The high bit, 0x80, marks a key as down.
void SetKeyDown(int key, bool down) {
    BYTE state[256];
    GetKeyboardState(state);
    state[key] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

// Every test gets a new form with a hidden window, and SetUp takes the FormCreate event so that
// the test starts from an empty list. The window member is a copy of the handle and goes stale
// once a test destroys the window.
class Forms : public testing::Test {
protected:
    void SetUp() override {
        form.Create();
        window = form.Handle();
        EXPECT_EQ(form.Take(), Events{"FormCreate"});
    }
    // SendMessageW returns after the window procedure has run, so the events are there to take at
    // once, with no pumping. The flags stay 0 even while a test holds a button.
    void Move(int x, int y) { SendMessageW(window, WM_MOUSEMOVE, 0, At(x, y)); }
    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { SendMessageW(window, message, wParam, lParam); }

    TTestForm form;
    HWND window = nullptr;
};
}  // namespace

// The numbers checked here come from the layout, and other tests rely on them: Label1's place for
// the hover steps and the 50 ms interval for the tick count.
TEST_F(Forms, LayoutMakesComponentsAndBindsFields) {
    ASSERT_NE(form.Image1, nullptr);
    ASSERT_NE(form.Label1, nullptr);
    ASSERT_NE(form.Timer1, nullptr);
    EXPECT_EQ(form.Label1->Left(), 50);
    EXPECT_EQ(form.Timer1->Interval(), 50u);
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.Width(), 200);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(Forms, CreationAndTheFirstActivationRunTheirHandlersOnce) {
    // SetUp took the creation's event.
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_EQ(form.Take(), Events{});
    // Three activations with a deactivation between them give one event: a return to the window
    // does not count as a first activation.
    for (WPARAM state : {WA_ACTIVE, WA_INACTIVE, WA_CLICKACTIVE, WA_ACTIVE}) Send(WM_ACTIVATE, state);
    EXPECT_EQ(form.Take(), Events{"FormActivate"});
}

TEST_F(Forms, EveryKeyButTabAloneReachesTheHandler) {
    // A modifier of 0 means none. Tab is withheld alone and with Shift, but reaches the handler
    // with Ctrl or Alt.
    struct Case { UINT message; WPARAM key; int modifier; bool reaches; };
    const Case cases[] = {
        {WM_KEYDOWN, 'A', 0, true},          {WM_KEYDOWN, VK_ESCAPE, 0, true},
        {WM_KEYDOWN, VK_RETURN, 0, true},    {WM_KEYDOWN, VK_LEFT, 0, true},
        {WM_KEYDOWN, VK_F5, 0, true},        {WM_KEYDOWN, VK_SHIFT, 0, true},
        {WM_KEYDOWN, VK_CONTROL, 0, true},   {WM_SYSKEYDOWN, VK_MENU, 0, true},
        {WM_SYSKEYDOWN, VK_F10, 0, true},    {WM_KEYDOWN, VK_TAB, 0, false},
        {WM_KEYDOWN, VK_TAB, VK_SHIFT, false}, {WM_KEYDOWN, VK_TAB, VK_CONTROL, true},
        {WM_SYSKEYDOWN, VK_TAB, VK_MENU, true},
    };
    for (const Case& c : cases) {
        // The modifier goes down before the key and up again right after it, so that it cannot
        // leak into the next case.
        if (c.modifier) SetKeyDown(c.modifier, true);
        Send(c.message, c.key, 1);
        if (c.modifier) SetKeyDown(c.modifier, false);
        EXPECT_EQ(form.Take(), c.reaches ? Events{"FormKeyDown " + std::to_string(c.key)} : Events{})
            << "key " << c.key << " with " << c.modifier;
    }
}

// Label1 (50..79, 40..69) lies over Image1, which fills the form.
TEST_F(Forms, TheControlLeftHearsOfItBeforeTheControlEntered) {
    // The steps depend on their order, as each starts with the pointer where the one before left
    // it. The right and bottom edges are exclusive: 79, 69 is the last point on Label1, and x = 80
    // is already on Image1.
    struct Step { const char* what; int x, y; Events events; };
    const Step steps[] = {
        {"onto Image1", 10, 10, {"Image1MouseEnter"}},
        {"onto Label1", 60, 50, {"Image1MouseLeave", "Label1MouseEnter"}},
        {"still on Label1", 79, 69, {}},
        {"back onto Image1", 80, 50, {"Label1MouseLeave", "Image1MouseEnter"}},
        {"still on Image1", 150, 90, {}},
        {"onto Label1 again", 55, 45, {"Image1MouseLeave", "Label1MouseEnter"}},
    };
    for (const Step& step : steps) {
        Move(step.x, step.y);
        EXPECT_EQ(form.Take(), step.events) << step.what;
    }
    // The last step ended on Label1, so that is the control left. The second message finds no
    // control under the pointer and gives nothing.
    Send(WM_MOUSELEAVE);  // out of the window
    EXPECT_EQ(form.Take(), Events{"Label1MouseLeave"});
    Send(WM_MOUSELEAVE);
    EXPECT_EQ(form.Take(), Events{}) << "nothing is left twice";
}

TEST_F(Forms, TheFirstPointerReportAfterShowingGoesToItsHandlerBeforeTheControlsAreLookedAt) {
    std::vector<POINT> reports;
    // Moves Label1 under the pointer while the report is still being handled. A report at 150, 60
    // puts it over 135..164 by 45..74; looked at before this, the same point would have been on
    // Image1.
    form.OnFirstPointerReport = [&](POINT p) {
        reports.push_back(p);
        form.Label1->SetBounds(p.x - 15, p.y - 15, 30, 30);  // as the saver places its square
    };
    Move(60, 50);
    EXPECT_TRUE(reports.empty()) << "a report before the window shows";
    form.Show();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);  // the system's own, if any
    form.Take();  // what showing gave
    Move(150, 60);
    ASSERT_EQ(reports.size(), 1u);
    const POINT first = reports[0];
    EXPECT_EQ(form.Take(), Events{"Label1MouseEnter"}) << "the first report's control is looked at after its handler";
    // For a first report at 150, 60 this is 164, 45, the square's last column and first row. The
    // later move to x = 165 is the first column outside it.
    Move(first.x + 14, first.y - 15);  // inside the square placed at the first report
    EXPECT_EQ(form.Take(), Events{});
    EXPECT_EQ(reports.size(), 1u) << "only the first report";
    Move(first.x + 15, first.y);
    EXPECT_EQ(form.Take(), (Events{"Label1MouseLeave", "Image1MouseEnter"}));
}

TEST_F(Forms, AHeldButtonKeepsThePointerWithTheControl) {
    Move(60, 50);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(60, 50));
    // Both moves are over Image1, yet neither gives an event while the button is down. They carry
    // no MK_LBUTTON flag, so the hold is known from the button messages alone.
    Move(150, 90);
    Move(5, 5);
    // The release gives no event by itself, although the pointer is no longer on Label1; the
    // change is noticed at the next move.
    Send(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(form.Take(), Events{"Label1MouseEnter"});
    Move(6, 6);  // the first report after the release
    EXPECT_EQ(form.Take(), (Events{"Label1MouseLeave", "Image1MouseEnter"}));
}

TEST_F(Forms, TheSecondPressOfADoubleClickKeepsThePointerWithTheControl) {
    Move(60, 50);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(60, 50));
    Send(WM_LBUTTONUP, 0, At(60, 50));
    // Windows sends this message in place of a second WM_LBUTTONDOWN, so it has to start a hold
    // too. The first hold ended with the release before it.
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, At(60, 50));
    Move(150, 90);
    EXPECT_EQ(form.Take(), Events{"Label1MouseEnter"});
    Send(WM_LBUTTONUP, 0, At(150, 90));
    Move(151, 91);
    EXPECT_EQ(form.Take(), (Events{"Label1MouseLeave", "Image1MouseEnter"}));
}

TEST_F(Forms, ADisabledWindowTracksNoLeave) {
    Move(60, 50);
    EXPECT_EQ(form.Take(), Events{"Label1MouseEnter"});
    // While the window is disabled, neither the leave nor the move may change which control counts
    // as hovered. Label1 therefore stays entered, and the move back onto it after enabling gives
    // no second enter.
    EnableWindow(window, FALSE);
    Send(WM_MOUSELEAVE);  // as when a report opens over the pointer
    Move(150, 90);
    EXPECT_EQ(form.Take(), Events{});
    EnableWindow(window, TRUE);
    Move(61, 51);  // back inside the square: nothing has left
    EXPECT_EQ(form.Take(), Events{});
    Move(150, 90);
    EXPECT_EQ(form.Take(), (Events{"Label1MouseLeave", "Image1MouseEnter"}));
}

// Sent or posted and pumped, each message's event comes in the message's turn.
TEST_F(Forms, EventsComeInTheOrderOfTheirMessages) {
    form.Timer1->SetEnabled(false);  // no tick between them
    // Six messages give seven events, because the move from Label1 to Image1 gives both a leave
    // and an enter. The keys 'A', Escape and Return show as 65, 27 and 13.
    const Events expected{"FormActivate", "FormKeyDown 65", "Label1MouseEnter", "FormKeyDown 27",
                          "Label1MouseLeave", "Image1MouseEnter", "FormKeyDown 13"};
    // Takes the way of delivery as a parameter, so that the sent and the posted run get exactly
    // the same messages.
    auto deliver = [&](auto put) {
        put(WM_ACTIVATE, WA_ACTIVE, 0);
        put(WM_KEYDOWN, 'A', 1);
        put(WM_MOUSEMOVE, 0, At(60, 50));
        put(WM_KEYDOWN, VK_ESCAPE, 1);
        put(WM_MOUSEMOVE, 0, At(150, 90));
        put(WM_KEYDOWN, VK_RETURN, 1);
    };
    deliver([&](UINT message, WPARAM wParam, LPARAM lParam) { Send(message, wParam, lParam); });
    EXPECT_EQ(form.Take(), expected) << "sent";

    DestroyWindow(window);  // a window afresh: unhovered, its activation not yet seen
    TTestForm posted;
    posted.Create();
    posted.Timer1->SetEnabled(false);
    HWND postedWindow = posted.Handle();
    // Posted messages only wait in the queue; no handler runs until ProcessMessages takes them
    // out.
    deliver([&](UINT message, WPARAM wParam, LPARAM lParam) { PostMessageW(postedWindow, message, wParam, lParam); });
    Application->ProcessMessages();
    // SetUp took this event only for the fixture's form, so here it is still at the head of the
    // list.
    Events createdThenExpected{"FormCreate"};
    createdThenExpected.insert(createdThenExpected.end(), expected.begin(), expected.end());
    EXPECT_EQ(posted.Take(), createdThenExpected) << "posted and pumped";
    DestroyWindow(postedWindow);
}

namespace {
// The system commands that reached the default handling (which reports each to
// the CBT hook before acting on it; the hook stops every action).
std::vector<WPARAM> commandsSeen;
// A nonzero return from a CBT hook stops the action, so a recorded SC_CLOSE does not close the
// window and the next case can use it.
LRESULT CALLBACK RecordSystemCommand(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SYSCOMMAND) {
        commandsSeen.push_back(wParam);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST_F(Forms, FullScreenAnswersTheRequestToStartAScreenSaverEmbeddedLeavesIt) {
    HWND host = CreateWindowExW(0, L"Static", L"host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    // Limited to this thread, and given no module because the procedure lies in this process.
    HHOOK hook = SetWindowsHookExW(WH_CBT, RecordSystemCommand, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    struct Case { const char* what; bool embedded; WPARAM command; bool reachesDefault; };
    // The system uses the low four bits of the command itself, so SC_SCREENSAVE has to be
    // recognised with them set: 0xF142 as well as 0xF140.
    const Case cases[] = {
        {"full-screen: start a screen saver", false, SC_SCREENSAVE, false},
        {"full-screen: the same with the system's low bits", false, SC_SCREENSAVE | 2, false},
        {"full-screen: close", false, SC_CLOSE, true},
        {"full-screen: monitor power", false, SC_MONITORPOWER, true},
        {"embedded: start a screen saver", true, SC_SCREENSAVE, true},
        {"embedded: close", true, SC_CLOSE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parent is set anew for each case: the host makes the form embedded, and null makes
        // it a top-level window again.
        SetParent(window, c.embedded ? host : nullptr);
        commandsSeen.clear();
        Send(WM_SYSCOMMAND, c.command);
        EXPECT_EQ(commandsSeen, c.reachesDefault ? std::vector<WPARAM>{c.command} : std::vector<WPARAM>{});
    }
    UnhookWindowsHookEx(hook);
    // The last case leaves the form inside the host. It is taken out first, because destroying a
    // window destroys its children with it.
    SetParent(window, nullptr);
    DestroyWindow(host);
}

TEST_F(Forms, TimerTicksInTheMessagePump) {
    DWORD until = GetTickCount() + 400;
    while (GetTickCount() < until) {
        Application->ProcessMessages();
        Sleep(5);
    }
    const Events ticks = form.Take();
    // At 50 ms a tick, 400 ms has room for about eight; three are enough, so that a busy machine
    // does not fail the test.
    EXPECT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks, Events(ticks.size(), "Timer1Timer"));
    form.Timer1->SetEnabled(false);
    // Long enough for four intervals, so a timer still running would show.
    until = GetTickCount() + 200;
    while (GetTickCount() < until) Application->ProcessMessages();
    EXPECT_EQ(form.Take(), Events{});
}

TEST_F(Forms, ADestroyedWindowIsCreatedAnewHidden) {
    DestroyWindow(window);
    // Asking for the handle is what creates the new window; the old value in the window member is
    // not used again.
    HWND again = form.Handle();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(IsWindow(again));
    EXPECT_FALSE(IsWindowVisible(again));
}

TEST_F(Forms, TheDisplayPowerMessageSetsTheDisplayStateAnotherSettingLeavesIt) {
    struct Step {
        const char* what;
        const GUID& setting;
        DWORD value;
        bool off;  // afterwards
    };
    // Each step starts from the state the one before left. The other setting's values are chosen
    // to show a mix-up: its 1 comes while the display is off and its 0 while it is on, so reading
    // either as a display state would flip the result. Dimmed counts as on.
    const Step steps[] = {
        {"display off", GUID_CONSOLE_DISPLAY_STATE, 0, true},
        {"another setting's 1", GUID_ACDC_POWER_SOURCE, 1, true},
        {"dimmed", GUID_CONSOLE_DISPLAY_STATE, 2, false},
        {"off again", GUID_CONSOLE_DISPLAY_STATE, 0, true},
        {"on", GUID_CONSOLE_DISPLAY_STATE, 1, false},
        {"another setting's 0", GUID_ACDC_POWER_SOURCE, 0, false},
        {"monitor off", GUID_MONITOR_POWER_ON, 0, true},
        {"monitor on", GUID_MONITOR_POWER_ON, 1, false},
    };
    EXPECT_FALSE(form.DisplayOff()) << "on until the system says otherwise";
    for (const Step& step : steps) {
        // The message must be answered with TRUE even when its setting leaves the display state
        // alone.
        EXPECT_EQ(SendPowerSetting(window, PowerSetting(step.setting, step.value)), TRUE) << step.what;
        EXPECT_EQ(form.DisplayOff(), step.off) << step.what;
    }
}

TEST(FormCreation, TheTaskbarFlagGivenAtCreationDecidesTheTaskbarButton) {
    for (bool onTaskBar : {false, true}) {
        TTestForm form;
        form.Create(onTaskBar);
        // WS_EX_APPWINDOW is the style that gives a window a taskbar button. The masked value is
        // compared with 0 to get a bool that can be set against the flag.
        const bool appWindow = (GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
        EXPECT_EQ(appWindow, onTaskBar);
        DestroyWindow(form.Handle());  // created anew from the same flag
        EXPECT_EQ((GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, onTaskBar);
    }
}

namespace {
// Takes brushes until the system gives no more, and gives them back when it goes.
class TGraphicsObjectsUsedUp {
public:
    // Stops at the first brush the system refuses, or at kMost if it refuses none; UsedUp tells
    // the two apart by the count.
    TGraphicsObjectsUsedUp() {
        while (brushes_.size() < kMost) {
            HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
            if (!brush) return;
            brushes_.push_back(brush);
        }
    }
    // The limit is shared by the whole process, so brushes kept here would make later window
    // creation fail.
    ~TGraphicsObjectsUsedUp() {
        for (HBRUSH brush : brushes_) DeleteObject(brush);
    }
    // A copy would delete the same brushes a second time.
    TGraphicsObjectsUsedUp(const TGraphicsObjectsUsedUp&) = delete;
    TGraphicsObjectsUsedUp& operator=(const TGraphicsObjectsUsedUp&) = delete;
    bool UsedUp() const { return brushes_.size() < kMost; }

private:
    // Far above any system's limit: Windows allows a process 10,000 by default, at most 65,536.
    static constexpr size_t kMost = 1 << 20;
    std::vector<HBRUSH> brushes_;
};
}  // namespace

TEST(FormCreation, ABrushTheSystemCannotMakeIsReportedAndNothingIsCreated) {
    {
        // Lives to the end of this block, so the shortage lasts through Create and the checks
        // after it and is over before the second form is made.
        TGraphicsObjectsUsedUp usedUp;
        ASSERT_TRUE(usedUp.UsedUp());
        TTestForm form;
        try {
            form.Create();
            ADD_FAILURE() << "created";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), L"Pinsel konnte nicht erzeugt werden. Zu wenig Systemressourcen");
        }
        // The failure comes before FormCreate would run, so a handler never sees a half-made form.
        EXPECT_EQ(form.Take(), Events{});
        EXPECT_EQ(form.Timer1, nullptr) << "no component read";
    }
    TTestForm form;  // the brushes given back
    EXPECT_NO_THROW(form.Create());
    EXPECT_EQ(form.Take(), Events{"FormCreate"});
}

namespace {
// The test form's layout with one of its handlers left unpublished.
class TFormLackingAHandler : public TForm {
public:
    explicit TFormLackingAHandler(std::string lacking) : TForm(L"TTestForm"), lacking_(std::move(lacking)) {}

protected:
    // No component is published here, only handlers, so the one thing missing from the form is the
    // handler named in lacking_.
    void Publish(TPublisher& p) override {
        // The key handler has its own signature and cannot go through the loop, so it is compared
        // separately.
        if (lacking_ != "FormKeyDown") p.KeyEvent("FormKeyDown", [](TObject*, uint16_t&, TShiftState) {});
        for (const char* name : {"FormCreate", "FormActivate", "Image1MouseEnter", "Image1MouseLeave",
                                 "Label1MouseEnter", "Label1MouseLeave", "Timer1Timer"})
            if (lacking_ != name) p.Event(name, [](TObject*) {});
    }

private:
    std::string lacking_;
};
}  // namespace

TEST(FormLayout, AHandlerTheFormDoesNotPublishIsReportedByName) {
    for (const char* lacking : {"FormCreate", "FormActivate", "FormKeyDown", "Image1MouseEnter", "Image1MouseLeave",
                                "Label1MouseEnter", "Label1MouseLeave", "Timer1Timer"}) {
        TFormLackingAHandler form(lacking);
        // Widens the name one character at a time, which is enough because the handler names are
        // plain ASCII.
        std::wstring name(lacking, lacking + std::char_traits<char>::length(lacking));
        try {
            form.Create();
            ADD_FAILURE() << lacking << ": created";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), L"Methode " + name + L" nicht gefunden") << lacking;
        }
    }
}

// The application stays terminated: ctest runs this in a process of its own.
TEST(ApplicationPump, QuitMessageMarksTheApplicationTerminated) {
    EXPECT_FALSE(Application->Terminated());
    Application->Terminate();
    // With no window given, this goes to the thread's own queue, so the pump has an ordinary
    // message to take out as well as the quit.
    PostMessageW(nullptr, WM_NULL, 0, 0);
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Terminated());
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the pump leaves the queue empty";
}
