// The login call "/vlt/do/?do1=ulogin&u=<account>&p=<digest>" and its test knobs.
#pragma once

#include <httplib.h>

#include "Accounts.h"

// /vlt/do/?do1=ulogin answers {"error":1,"session":..,"enterprisename":..} for a known account
// and digest, {"error":0} otherwise. /_testbed/login?mode=M makes every later login answer one
// way until the mode is set again (see kModes in LoginRoutes.cpp); /_testbed/account?u=&p=&e=
// adds an account.
void AddLoginRoutes(httplib::Server& svr, Accounts& accounts);
// Lets stalled replies go, so that the server can stop.
void ReleaseStalledLogins();
