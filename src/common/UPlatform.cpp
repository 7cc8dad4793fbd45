/*
 * Always reports failure: impersonating another account is not done on this platform.
 */
#include "UPlatform.h"

bool ImpersonateUser(const QString &userName, const QString &password)
{
    Q_UNUSED(userName);
    Q_UNUSED(password);
    return false;
}
