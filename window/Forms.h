// A form: the one window of the program, built from its stored layout, with
// the controls and timers the layout names, and the events bound to handlers.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "DisplayPowerWatch.h"
#include "Layout.h"
#include "Timer.h"

enum TBorderStyle { bsNone, bsSizeable };
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
// A number no cursor is registered under: the window shows the default arrow.
constexpr TCursor crUnregistered = 1;

class TForm;

// What a form class makes known to its layout: its component fields and
// its event handlers, by name.
class TPublisher {
public:
    template <class T>
    void Component(const std::string& name, T*& field) {
        fields_[name] = [&field](TComponent* c) { field = dynamic_cast<T*>(c); };
    }
    void Event(const std::string& name, TNotifyEvent handler) { notify_[name] = std::move(handler); }
    void KeyEvent(const std::string& name, TKeyEvent handler) { keys_[name] = std::move(handler); }

private:
    friend class TForm;
    std::map<std::string, std::function<void(TComponent*)>> fields_;
    std::map<std::string, TNotifyEvent> notify_;
    std::map<std::string, TKeyEvent> keys_;
};

class TForm : public TComponent, public TControlParent {
public:
    explicit TForm(const wchar_t* className);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Loads the layout stored under the class name, creates the hidden window
    // (with a taskbar button when `onTaskBar`) and the components, starts the
    // timers, then runs OnCreate (an exception there goes to the standard report).
    void Create(bool onTaskBar = false);
    // Shows the window as the starting process asked, which activates it.
    void Show();

    // The window; a destroyed one is created anew, hidden.
    HWND Handle();

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    void SetBounds(int left, int top, int width, int height);

    void SetCursor(TCursor cursor) { cursor_ = cursor; }
    // Read when the window is created, so a window that exists keeps its style;
    // enough for the saver, whose layout already gives the bsNone it sets.
    void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    // What the close request (WM_CLOSE) does; nothing when empty.
    std::function<void()> OnClose;
    // Called with the window's first pointer report after it shows (in client
    // coordinates), before the form looks which control lies under it: where
    // the system says the pointer is once the window is there. Until then the
    // position read when it showed stands for the first report.
    std::function<void(POINT)> OnFirstPointerReport;
    TKeyEvent OnKeyDown;

    void InvalidateArea(const RECT& area) override;

    // Whether the system reports the display off (the window asks from its
    // creation on); a reference that follows the state.
    const bool& DisplayOff() const { return displayPower_.DisplayOff(); }

protected:
    virtual void Publish(TPublisher& publisher) = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ReadLayout(const LayoutObject& layout, TPublisher& publisher);
    // The form's own properties; the result is its background colour.
    COLORREF ReadFormProperties(const LayoutObject& layout, TPublisher& publisher);
    void ReadComponents(const std::vector<LayoutObject>& children, TPublisher& publisher);
    std::unique_ptr<TControl> ReadControl(const LayoutObject& child, TPublisher& publisher);
    std::unique_ptr<TTimer> ReadTimer(const LayoutObject& child, TPublisher& publisher);
    void CreateHandle();
    void Paint();
    // The background where no control covers it, then the controls bottom to top.
    void PaintTo(HDC dc);
    void KeyDown(WPARAM key);
    void MouseMoved(POINT client);
    TControl* ControlAt(POINT client) const;
    bool PointerOverWindow() const;
    // A child of another window, as a preview inside its host.
    bool Embedded() const;
    void SetHovered(TControl* control);

    std::wstring className_;
    std::wstring caption_ = L"";
    HWND handle_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TBorderStyle borderStyle_ = bsSizeable;
    bool onTaskBar_ = false;
    TCursor cursor_ = crDefault;
    HBRUSH brush_ = nullptr;
    bool activated_ = false;
    bool trackingLeave_ = false;
    bool firstPointerReportDue_ = false;
    TControl* hovered_ = nullptr;
    TControl* captured_ = nullptr;
    TDisplayPowerWatch displayPower_;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TControl*> controls_;  // bottom to top
};
