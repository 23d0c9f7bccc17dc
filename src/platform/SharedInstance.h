#pragma once

#include <QtGlobal>

// The application's one instance of T, which main.cpp sets. Tests make their
// own instances and set it only where a view finds its model this way.
template <typename T>
class SharedInstance {
public:
    static T& shared()
    {
        Q_ASSERT_X(s_instance, "shared()", "the application has not made this instance");
        return *s_instance;
    }
    // Null until the application has made it (views under test).
    static T* sharedIfSet() { return s_instance; }
    static void setShared(T* instance) { s_instance = instance; }

protected:
    // First thing in T's destructor, so nothing reaches a half-destroyed instance.
    void leaveShared()
    {
        if (s_instance == static_cast<T*>(this))
            s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};
