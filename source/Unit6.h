// The saver window: its components, its handlers and the frame loop Proggy.
#pragma once

#include <cstdint>

#include "Forms.h"

class TForm6 : public TForm {
public:
    TForm6() : TForm(L"TForm6") {}

    TImage* Image1 = nullptr;  // the working picture, 1920 x 1080 as stored
    TImage* Image2 = nullptr;  // the preview picture, shown only in preview mode
    TLabel* Label1 = nullptr;  // the pointer's sensing square
    TTimer* Timer1 = nullptr;  // the once-a-second watchdog

    // Turns every pixel's hue frame after frame until BeendenX is set.
    void Proggy();

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void Label1MouseLeave(TObject* Sender);
    void Timer1Timer(TObject* Sender);

protected:
    void Publish(TPublisher& publisher) override;

private:
    // Where the pointer is once the window shows: the square's start-up place.
    void FirstPointerReport(POINT report);
    void PreviewSetUp();
};

extern TForm6* Form6;
extern bool BeendenX;     // stop requested
extern bool Schliessbar;  // user input may end the saver
