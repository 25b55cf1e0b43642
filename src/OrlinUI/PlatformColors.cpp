/*
 * Defines the kit's fixed light and dark colour pairs and derives a whole QPalette from them.
 * toolkitPalette takes the scheme's text and window colours, mixes a raised shade and an opaque
 * secondary text colour from them, and writes these into the Active and Inactive groups. It then
 * sets backgrounds and text in the Disabled group. Roles it does not name keep the values of
 * `base`.
 */
#include "OrlinUI/PlatformColors.h"

namespace vimble::PlatformColors {

const AdaptiveColor& primary() {
    // Each pair lists the light colour first and the dark one second, and is built once on first
    // call and returned by reference.
    static const AdaptiveColor color{QColor(26, 26, 28), QColor(240, 240, 242)};
    return color;
}

const AdaptiveColor& orange() {
    static const AdaptiveColor color{QColor(230, 97, 0), QColor(255, 163, 72)};
    return color;
}

const AdaptiveColor& red() {
    static const AdaptiveColor color{QColor(224, 27, 36), QColor(246, 97, 81)};
    return color;
}

const AdaptiveColor& accent() {
    static const AdaptiveColor color{QColor(53, 132, 228), QColor(120, 174, 237)};
    return color;
}

const AdaptiveColor& quaternaryFill() {
    // The same RGB as primary() at low alpha, so the fill tints whatever lies beneath it.
    static const AdaptiveColor color{QColor(26, 26, 28, 26), QColor(240, 240, 242, 36)};
    return color;
}

const AdaptiveColor& window() {
    static const AdaptiveColor color{QColor(250, 250, 250), QColor(36, 36, 38)};
    return color;
}

const AdaptiveColor& purple() {
    static const AdaptiveColor color{QColor(145, 65, 172), QColor(192, 97, 203)};
    return color;
}

const AdaptiveColor& secondaryLabel() {
    // primary()'s RGB at about half alpha; toolkitPalette flattens it below.
    static const AdaptiveColor color{QColor(26, 26, 28, 128), QColor(240, 240, 242, 140)};
    return color;
}

QPalette toolkitPalette(ColorScheme scheme, QPalette base) {
    const QColor text = primary().in(scheme);
    const QColor background = window().in(scheme);
    // Buttons and fields stand a little off the window, towards the text.
    const QColor raised =
        QColor::fromRgbF(background.redF() + (text.redF() - background.redF()) * 0.08f,
                         background.greenF() + (text.greenF() - background.greenF()) * 0.08f,
                         background.blueF() + (text.blueF() - background.blueF()) * 0.08f);
    QColor secondary = secondaryLabel().in(scheme);
    // Composited onto the background by its alpha so palette roles receive an opaque colour: on
    // light, 250 + (26 − 250) × 0.502 ≈ 138.
    secondary = QColor::fromRgbF(
        background.redF() + (secondary.redF() - background.redF()) * secondary.alphaF(),
        background.greenF() + (secondary.greenF() - background.greenF()) * secondary.alphaF(),
        background.blueF() + (secondary.blueF() - background.blueF()) * secondary.alphaF());
    const QColor selection = accent().in(scheme);
    // Active and Inactive get identical colours, so a window keeps its look when it loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        base.setColor(group, QPalette::Window, background);
        base.setColor(group, QPalette::Base, background);
        base.setColor(group, QPalette::AlternateBase, raised);
        base.setColor(group, QPalette::Button, raised);
        base.setColor(group, QPalette::ToolTipBase, background);
        base.setColor(group, QPalette::WindowText, text);
        base.setColor(group, QPalette::Text, text);
        base.setColor(group, QPalette::ButtonText, text);
        base.setColor(group, QPalette::ToolTipText, text);
        base.setColor(group, QPalette::BrightText, text);
        base.setColor(group, QPalette::PlaceholderText, secondary);
        base.setColor(group, QPalette::Highlight, selection);
        // The highlighted text contrasts with the selection whatever the scheme: a selection
        // lighter than 0.6 gets the near-black text, any other gets the near-white text.
        base.setColor(group, QPalette::HighlightedText,
                      selection.lightnessF() > 0.6 ? primary().in(ColorScheme::light)
                                                   : primary().in(ColorScheme::dark));
        // Bevel roles are derived from the raised shade by Qt's lighter and darker factors; for
        // example, darker(160) divides its value by 1.6.
        base.setColor(group, QPalette::Light, raised.lighter(130));
        base.setColor(group, QPalette::Midlight, raised.lighter(115));
        base.setColor(group, QPalette::Mid, raised.darker(130));
        base.setColor(group, QPalette::Dark, raised.darker(160));
        base.setColor(group, QPalette::Shadow, raised.darker(220));
    }
    // The Disabled group gets only backgrounds and the three text roles, with text in the
    // flattened secondary colour.
    base.setColor(QPalette::Disabled, QPalette::Window, background);
    base.setColor(QPalette::Disabled, QPalette::Base, background);
    base.setColor(QPalette::Disabled, QPalette::Button, raised);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        base.setColor(QPalette::Disabled, role, secondary);
    }
    // `base` was taken by value, so the caller's palette is not altered.
    return base;
}

} // namespace vimble::PlatformColors
