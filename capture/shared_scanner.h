// The main window's shared scanner values as the pages read them: the loaded sensor object and
// whether a device has been initialised with it. Only the scan page writes them.
#pragma once

namespace scanner {
class ISensor;
}

namespace capture {

class SharedScanner {
public:
    virtual scanner::ISensor* sensorObject() const = 0;
    virtual int deviceReady() const = 0;

protected:
    ~SharedScanner() = default;
};

}  // namespace capture
