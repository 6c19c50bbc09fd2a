#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace XML {
class Document;
class Element;
} // namespace XML

namespace PHYTEST {

// The steps of the level engine's physics start-up component: the manager is
// acquired and initialised, the definition serializer acquired; at the end
// the world is released and both singletons are dropped.
class PhysicsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The start-up component's directories: the external root joined with
    // the models root and "bin" (when the external root is set), then the
    // models root and "bin", each going to the front.
    void AddDefinitionDirectories(const std::string& externalRoot, const std::string& modelsRoot);

    PHY::PhysicManager* manager = nullptr;
    PHY::ElementDefSerializer* serializer = nullptr;
};

// An XML document parsed from text, in the compact form data files load in.
struct XmlText
{
    explicit XmlText(const std::string& text);
    ~XmlText();
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;

    std::unique_ptr<XML::Document> document;
    XML::Element* root = nullptr;
};

// A placement by position only, or with a uniform scale.
SPM::Mtx4x3 At(const SPM::V3d& position, float scale = 1.0f);

void ExpectNear(const SPM::V3d& expected, const SPM::V3d& actual, float tolerance = 1e-4f);

} // namespace PHYTEST
