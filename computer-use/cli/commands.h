#pragma once
// The command handlers, one file each. Each prints its result through emit or ends the run
// through fail.

namespace dorv {

void appsCommand();
void windowsCommand();
void screenshotCommand();
void clickCommand();
void dragCommand();
void typeCommand();
void keyCommand();
void openCommand();
void focusCommand();

}  // namespace dorv
