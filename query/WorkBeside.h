#pragma once

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

// Starts `work` on a thread of its own, for a step over a long result that
// can go on beside another on the second core. The future is empty when no
// thread can be had: the caller then does the work itself. A started
// future's destructor waits for the work, so nothing it reads can go away
// under it, even when the caller leaves by an exception.
template <typename Work>
std::future<std::invoke_result_t<Work>> StartBeside(Work work)
{
    try {
        return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}
