#pragma once

#include <sigc++/signal.h>

namespace SigC
{
// A libsigc++ 2.0 signal that also survives being destroyed from inside its own emission (its owner
// deleted by one of its slots): the slots not yet called are dropped, none of them runs after the signal
// is gone, and nothing of the signal is left behind when the emission unwinds.
template <class R, class... A> class Signal : public sigc::signal<R, A...>
{
public:
    Signal() = default;
    Signal(const Signal&) = default;
    Signal& operator=(const Signal&) = default;

    ~Signal()
    {
        // Copies share their slots; only the last owner may drop them, and only an emission in progress
        // (which holds references of its own) keeps the base from doing so itself.
        sigc::internal::signal_impl* impl = this->impl_;
        if (impl != nullptr && impl->exec_count_ > 0 && impl->ref_count_ - impl->exec_count_ == 1)
            this->clear();
    }
};
} // namespace SigC
