#include "com/oledate.h"

INT SystemTimeToVariantTime(const SYSTEMTIME*, DATE*)
{
    return FALSE;
}

INT VariantTimeToSystemTime(DATE, SYSTEMTIME*)
{
    return FALSE;
}
