#pragma once
// The "general error box": an error no handler caught ends only the command it arose in, shown in
// a message over `owner`. Guarded runs a step now; Guard wraps a handler for a connection, so that
// no exception crosses Qt's signal delivery.
#include <QString>
#include <QWidget>
#include <concepts>
#include <exception>
#include <utility>

#include "widgets/Dialogs.h"

template <class Fn>
void Guarded(QWidget* owner, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Dialogs::ShowMessage(owner, QString::fromUtf8(e.what()));
    }
}

template <class Fn>
auto Guard(QWidget* owner, Fn fn) {
    // Constrained, so that a connection passes only the arguments the handler takes.
    return [ owner, fn = std::move(fn) ](auto&&... args) requires std::invocable<const Fn&, decltype(args)...> {
        Guarded(owner, [&] { fn(std::forward<decltype(args)>(args)...); });
    };
}
