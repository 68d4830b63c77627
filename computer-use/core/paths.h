#pragma once
// The activity directory and its files, fixed once at start-up from the home directory.

#include <string>

namespace dorv {

extern std::string activityDir;
extern std::string activityPath;
extern std::string windowsPath;
extern std::string liveLockPath;

// The user's home directory: the session's when it is an absolute path to a directory of the
// user, else the one the account database gives the user (a caller may have left the session's
// empty, relative or another's). Empty when neither is such a directory.
std::string userHome();

// Sets the paths under the home directory; all empty without one.
void setPaths(const std::string& homeDirectory);

// Makes the activity directory ready for this run's files. It and its parent, the host
// application's directory, are to be directories of the user that only the user can read (they
// hold pictures of the user's windows): created so when missing, tightened when wider, and never
// followed when a link stands in their place. A link in place of the activity directory is
// replaced by a directory; one in place of the host's directory is left alone. False when the
// activity directory cannot be used: nothing may be written there then.
bool prepareActivityDir();

}  // namespace dorv
