#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

namespace ui {

// Shows an error that ended one of our handlers, as the default error display does.
void showHandlerError(const std::exception &error);

// Runs one of our handlers. An error it raises (a table, a conversion, a port) is shown by
// the default error display and ends only this handler, here, before it could unwind
// through Qt's own frames, which do not carry exceptions.
template <typename F>
void runHandler(F &&handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception &error) {
        showHandlerError(error);
    } catch (...) {
        showHandlerError(std::runtime_error("unknown error"));
    }
}

// A handler for a functor connect: connect(button, &QPushButton::clicked, this,
// ui::handler(this, &TForm1::Button2Click)). Signal arguments the member does not take are
// dropped, as Qt drops them.
template <typename Object, typename... Args>
auto handler(Object *object, void (Object::*member)(Args...))
{
    return [object, member](Args... args) { runHandler([&] { (object->*member)(args...); }); };
}

// The same for a callable without arguments: connect(timer, &QTimer::timeout, this,
// ui::guarded([this] { ... })).
template <typename F>
auto guarded(F &&callable)
{
    return [callable = std::forward<F>(callable)]() mutable { runHandler(callable); };
}

} // namespace ui
