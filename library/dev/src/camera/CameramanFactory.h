#pragma once

#include <string>

namespace Camera {

class Cameraman;

// Makes the cameramen of one type name.
class CameramanFactory
{
public:
    explicit CameramanFactory(const std::string& type) : type(type) {}
    virtual ~CameramanFactory() = default;
    CameramanFactory(const CameramanFactory&) = delete;
    CameramanFactory& operator=(const CameramanFactory&) = delete;

    // A new default-constructed cameraman, or null.
    virtual Cameraman* Create() = 0;
    virtual const std::string& GetType() const { return type; }

private:
    std::string type;
};

template <class T>
class CameramanFactoryTemplate : public CameramanFactory
{
public:
    explicit CameramanFactoryTemplate(const std::string& type) : CameramanFactory(type) {}
    Cameraman* Create() override { return new T; }
};

} // namespace Camera
