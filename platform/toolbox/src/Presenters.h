// What the toolbox tells the host's presenter: alerts, beeps, help, windows shown and closed,
// input run out (SystemServices.cpp).
#pragma once

#include <Toolbox/Toolbox.h>

#include <string>

void TBPresentAlert(AlertType type, const std::u16string& message, const std::u16string* explanation);
void TBPresentBeep(SInt16 duration);
void TBPresentHelp(const std::string& book, const std::string* page, const std::string* anchor);
void TBPresentWindowShown(WindowRef window);
void TBPresentWindowClosed(WindowRef window);
void TBPresentInputExhausted(WindowRef window);
