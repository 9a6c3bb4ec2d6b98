/*
 * Builds synthetic input devices from a table of controller models, and turns a device into the
 * record the profile page shows. Each table row becomes one device with a 1-based id, a fixed
 * backend, key, name and kind, the row's family as its reported type and the row's vendor and
 * product ids; its elements are then added as button and axis entries. controllerProfileRecord
 * reads the layout and the control list of such a device through InputNames.
 */
#include "controllerfixtures.h"

#include "inputnames.h"

#include <QtGlobal>

#include <array>

namespace orvanel {
namespace {

// One table row: the reported family and the two ids set on the device.
struct ControllerModel {
    const char *family;
    quint32 vendor;
    quint32 product;
};

constexpr std::array<ControllerModel, 15> kModels{{
    {"xbox360", 0x045E, 0x028E},
    {"xboxone", 0x045E, 0x02D1},
    {"xboxone", 0x045E, 0x0B12},
    {"xboxone", 0x045E, 0x02E3},
    {"xboxone", 0x045E, 0x0B00},
    {"ps3", 0x054C, 0x0268},
    {"ps4", 0x054C, 0x05C4},
    {"ps5", 0x054C, 0x0CE6},
    {"ps5", 0x054C, 0x0DF2},
    {"switchpro", 0x057E, 0x2009},
    {"joyconpair", 0x057E, 0x2008},
    {"joyconleft", 0x057E, 0x2006},
    {"joyconright", 0x057E, 0x2007},
    {"gamecube", 0x057E, 0x0337},
    {"standard", 0x28DE, 0x1205},
}};

// Element kinds written into each InputElement: 1 for a button, 2 for an axis.
constexpr quint32 kButton = 1;
constexpr quint32 kAxis = 2;
constexpr quint32 kGamepadButtons = 26;
constexpr quint32 kGamepadAxes = 6;

// A single Joy-Con: face buttons, guide, start, its stick's click, both shoulders and its own two
// paddles (the right ones are 16 and 18, the left ones 17 and 19).
constexpr std::array<quint32, 11> kJoyConLeftButtons{0, 1, 2, 3, 5, 6, 7, 9, 10, 17, 19};
constexpr std::array<quint32, 11> kJoyConRightButtons{0, 1, 2, 3, 5, 6, 7, 9, 10, 16, 18};

// Appends one element, so elements keep the order of the calls: buttons first, then axes.
void addElement(protocol::InputDevice &device, quint32 kind, quint32 index)
{
    protocol::InputElement *element = device.add_elements();
    element->set_kind(kind);
    element->set_index(index);
}

} // namespace

std::vector<protocol::InputDevice> previewControllerFixtures()
{
    std::vector<protocol::InputDevice> devices;
    // One device per table row, so the vector ends with 15 devices.
    devices.reserve(kModels.size());
    for (std::size_t position = 0; position < kModels.size(); ++position) {
        const ControllerModel &model = kModels[position];
        const std::string family = model.family;
        protocol::InputDevice device;
        // Ids start at 1: the row at position 0 gets id 1 and the last row gets id 15.
        device.set_id(position + 1);
        device.set_backend("sdl3");
        device.set_key("fixture");
        device.set_name("Synthetic controller profile fixture");
        device.set_kind(2);
        device.set_reported_type(family);
        device.set_vendor_id(model.vendor);
        device.set_product_id(model.product);
        // Only a single Joy-Con takes its eleven listed buttons and axes 0 and 1 (13 elements);
        // every other family, the pair included, gets buttons 0 to 25 and axes 0 to 5 (32
        // elements).
        if (family == "joyconleft" || family == "joyconright") {
            const auto &buttons = family == "joyconleft" ? kJoyConLeftButtons : kJoyConRightButtons;
            for (quint32 button : buttons)
                addElement(device, kButton, button);
            addElement(device, kAxis, 0);
            addElement(device, kAxis, 1);
        } else {
            for (quint32 button = 0; button < kGamepadButtons; ++button)
                addElement(device, kButton, button);
            for (quint32 axis = 0; axis < kGamepadAxes; ++axis)
                addElement(device, kAxis, axis);
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace orvanel

namespace orvanel {

QVariantMap controllerProfileRecord(const protocol::InputDevice &device)
{
    // The four layout fields go under the keys the profile page reads; "controls" comes from
    // deviceControls with a second argument of 0.
    const InputNames::ControllerLayout layout = InputNames::layoutOf(&device);
    return {{QStringLiteral("id"), layout.id},
            {QStringLiteral("alias"), layout.label},
            {QStringLiteral("family"), layout.glyphFamily},
            {QStringLiteral("layout"), layout.diagram},
            {QStringLiteral("controls"), InputNames::deviceControls(&device, 0)}};
}

} // namespace orvanel
