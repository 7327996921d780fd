/*
 * thread_scope.h --
 *
 *	A setting of this thread that a scope changes while it lives and
 *	gives back when it ends, on every path.
 */

#ifndef ZQ_CORE_THREAD_SCOPE_H
#define ZQ_CORE_THREAD_SCOPE_H

/*
 * Setting describes one per-thread value:
 *	using Value = ...;                      the value's type
 *	static Value &Slot();                   this thread's variable
 *	static Value Merge(Value found, Value asked);
 *	                                        what the scope sets, given the
 *	                                        value it found and the one asked
 * Nested scopes end in the reverse order, so each restores the value the
 * one around it set.
 */
template <typename Setting>
class ZqThreadScope {
public:
    using Value = typename Setting::Value;

    explicit ZqThreadScope(Value asked)
	: saved_(Setting::Slot())
    {
	Setting::Slot() = Setting::Merge(saved_, asked);
    }
    ~ZqThreadScope()
    {
	Setting::Slot() = saved_;
    }
    ZqThreadScope(const ZqThreadScope &) = delete;
    ZqThreadScope &operator=(const ZqThreadScope &) = delete;

private:
    Value saved_;
};

#endif /* ZQ_CORE_THREAD_SCOPE_H */
