#pragma once
// One running viewer per user session, identified by the name "TessalyViewer".
#include <QLockFile>
#include <memory>

class TSingleInstance {
public:
    TSingleInstance();
    bool acquired() const { return FAcquired; }

private:
    std::unique_ptr<QLockFile> FLock;
    bool FAcquired = false;
};
