// Waits in real time, at most limit, until condition() holds; for tests that must see another
// thread reach a point (blocked in a wait, a buffer reset) before they go on. Returns condition().
#pragma once

#include <chrono>
#include <functional>

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
