#pragma once

// The libsigc++ 1.x names that the system's code is written with, over libsigc++ 2.0.
//
//     SigC::Signal1<void, unsigned> changed;             // or SigC::Signal<void, unsigned>
//     SigC::Connection c = changed.connect(SigC::slot(*this, &CaptainHandle::OnPersonChanged));
//     changed.emit(7);  changed(7);  changed.clear();
//
// Slots bound to a member function of an SigC::Object (or ObjectScoped) are disconnected when that
// object dies; SigC::ScopedConnection disconnects when its holder dies. Emission is safe when a slot
// deletes a receiver, disconnects, or clears the signal that is being emitted: slots not yet called
// that were disconnected on the way are skipped, and a signal destroyed by one of its own slots calls
// nothing more.

#include "ObjectScoped.h"
#include "ScopedConnection.h"
#include "Signal.h"
#include "platform/sigc/Object.h"

#include <sigc++/sigc++.h>

namespace SigC
{
using Connection = sigc::connection;

// The signal without arguments.
using Signal_ = Signal<void>;
template <class R> using Signal0 = Signal<R>;
template <class R, class A1> using Signal1 = Signal<R, A1>;
template <class R, class A1, class A2> using Signal2 = Signal<R, A1, A2>;
template <class R, class A1, class A2, class A3> using Signal3 = Signal<R, A1, A2, A3>;
template <class R, class A1, class A2, class A3, class A4> using Signal4 = Signal<R, A1, A2, A3, A4>;
template <class R, class A1, class A2, class A3, class A4, class A5> using Signal5 = Signal<R, A1, A2, A3, A4, A5>;

template <class R, class... A> using Slot = sigc::slot<R, A...>;
template <class R> using Slot0 = sigc::slot0<R>;
template <class R, class A1> using Slot1 = sigc::slot1<R, A1>;
template <class R, class A1, class A2> using Slot2 = sigc::slot2<R, A1, A2>;
template <class R, class A1, class A2, class A3> using Slot3 = sigc::slot3<R, A1, A2, A3>;
template <class R, class A1, class A2, class A3, class A4> using Slot4 = sigc::slot4<R, A1, A2, A3, A4>;
template <class R, class A1, class A2, class A3, class A4, class A5> using Slot5 = sigc::slot5<R, A1, A2, A3, A4, A5>;

// A slot bound to a member function of obj (given by reference or pointer, as 1.x code does both).
template <class T, class M> auto slot(T& obj, M method)
{
    return sigc::mem_fun(obj, method);
}

template <class T, class M> auto slot(T* obj, M method)
{
    return sigc::mem_fun(*obj, method);
}

// A slot of a free function.
template <class R, class... A> auto slot(R (*function)(A...))
{
    return sigc::ptr_fun(function);
}
} // namespace SigC
