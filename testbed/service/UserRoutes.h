// The pages the client's browser shows: "/vlt/user/?do1=<page>&s=<session>" for the eight
// account pages, "ulogout" and the registration form "reg", and the chat request that the
// pages' "ShowQQ" script makes.
#pragma once

#include <httplib.h>

#include "Accounts.h"

// Every account page shows a bar with the session's account (or that nobody is logged in), its
// own title and a header band of its own colour. /_testbed/pages?mode=M[&delay=ms] makes the
// pages served later misbehave: "slow" (the reply waits delay ms, 3000 by default), "noqq" (no
// "ShowQQ"), "alert" (alert() at load and in "ShowQQ"), "scripterror" (a script error at load
// and in "ShowQQ"), "frame" (the page holds a frame), "painted" (the page asks for
// "/vlt/frame/?do1=painted" once it has been painted, for benchmarks), "nocontent" (the reply is
// "204 No Content"), "download" (the reply is a file to save), "stop" (the page calls
// window.stop() while its picture is still coming); "normal" ends it.
void AddUserRoutes(httplib::Server& svr, Accounts& accounts);
