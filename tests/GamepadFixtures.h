#pragma once
// A game-controller subsystem of the test's own: pads that a test plugs in,
// holds buttons on and takes away, for the gamepad component (TJoystick).
#include "platform/Joystick.h"

#include <memory>
#include <vector>

// One controller as the fake subsystem offers it.
struct TFakePad {
    bool Opens = true;
    bool HasDataFormat = true;
    bool Attached = true;
    quint32 Held = 0;
    double Pov = PovCentred;
    int OpenDevices = 0;  // devices opened and not yet closed
};

class TFakeDevice : public TGamepadDevice {
public:
    explicit TFakeDevice(std::shared_ptr<TFakePad> pad) : pad_(std::move(pad)) { ++pad_->OpenDevices; }
    ~TFakeDevice() override { --pad_->OpenDevices; }
    bool SetDataFormat() override { return pad_->HasDataFormat; }
    bool Acquire() override { return pad_->Attached; }
    quint32 Buttons() override { return pad_->Held; }
    double PovDegrees() override { return pad_->Pov; }

private:
    std::shared_ptr<TFakePad> pad_;
};

class TFakeGamepads : public TGamepadBackend {
public:
    int InitResult = 0;
    bool StaysUninitialized = false;
    bool EnumerationFails = false;
    std::vector<std::shared_ptr<TFakePad>> Pads;
    int Updates = 0;

    std::shared_ptr<TFakePad> AddPad() {
        Pads.push_back(std::make_shared<TFakePad>());
        return Pads.back();
    }

    int Initialize() override {
        if (InitResult == 0) initialized_ = true;
        return InitResult;
    }
    bool Initialized() override { return initialized_ && !StaysUninitialized; }
    void Update() override { ++Updates; }
    bool EnumerateControllers(std::vector<int>& indexes) override {
        indexes.clear();
        if (EnumerationFails) return false;
        for (int i = 0; i < int(Pads.size()); ++i) indexes.push_back(i);
        return true;
    }
    std::shared_ptr<TGamepadDevice> CreateDevice(int index) override {
        if (index < 0 || index >= int(Pads.size()) || !Pads[index]->Opens) return nullptr;
        return std::make_shared<TFakeDevice>(Pads[index]);
    }

private:
    bool initialized_ = false;
};
