#pragma once

struct Windows;

// For sarvelon-bench only (ui/BenchMark.h): with SARVELON_BENCH_MARKS set, marks the login
// window's first paint as "login". With SARVELON_BENCH_USER and SARVELON_BENCH_PASSWORD set
// too, it then logs in with them as an operator would, and marks the routing grid's first
// paint after the main window has loaded its matrix as "main". Does nothing otherwise.
// Installed once the windows exist, before the event loop runs.
void installBenchHook(Windows &windows);
