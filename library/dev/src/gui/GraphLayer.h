#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "gui/Widget.h"

namespace GUI {

// A widget that draws polylines ("point stores") in its colour through a
// painter the owner gives.
class GraphLayer : public Widget
{
public:
    struct PointStore
    {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float extentX = 0.0f;
        float extentY = 0.0f;
        std::vector<std::pair<float, float>> points;
    };
    using Painter = std::function<void(const GraphLayer& layer)>;

    const char* GetLuaClassName() const override { return "GraphLayer"; }

    uint32_t GetColor() const { return color; }
    void SetColor(uint32_t argb) { color = argb; }
    void SetPainter(const Painter& value) { painter = value; }
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override
    {
        if (painter)
            painter(*this);
    }

    void AddPointStore(const PointStore& store) { stores.push_back(store); }
    void RemoveAllPointStores() { stores.clear(); }
    const std::vector<PointStore>& GetPointStores() const { return stores; }

private:
    uint32_t color = 0xFFFFFFFF;
    Painter painter;
    std::vector<PointStore> stores;
};

} // namespace GUI
