#pragma once
// Operating-system services the viewer asks for that Linux does not offer the same way.
#include <QString>

// Running the process as another account after a network logon: not available here, so
// the caller reports its usual failure.
bool ImpersonateUser(const QString &userName, const QString &password);
