#pragma once
// A UI image: a sprite (an image assets/sprites/<name>.png or assets/textures/<name>.png, or a generated
// texture) or plain colour when `sprite` is empty. Filled images show `fillAmount` (0..1) of themselves,
// horizontally, vertically or as a clockwise sweep.
#include <string>

#include "platform/data/Registry.h"
#include "platform/ui/Graphic.h"

enum class ImageType { Simple = 0, Filled = 1 };
RL_ENUM_NAMES(ImageType, "Simple", "Filled");
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
RL_ENUM_NAMES(FillMethod, "Horizontal", "Vertical", "Radial360");

class Image : public Graphic {
public:
    std::string sprite;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;          // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top
    bool fillClockwise = true;
    float cornerRadius = 0.0f;   // rounded corners in canvas units (plain-colour images only)

    template <class V> void Fields(V& v) {
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("sprite", sprite);
        v("imageType", imageType);
        v("fillMethod", fillMethod);
        v("fillOrigin", fillOrigin);
        v("fillClockwise", fillClockwise);
        v("fillAmount", fillAmount_);
        v("cornerRadius", cornerRadius);
    }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);  // clamped to 0..1
    void Populate(UIMesh& mesh, const Rect& r, const Mat4& toScreen) override;

private:
    float fillAmount_ = 1.0f;
};

// Shows a texture as it is, e.g. a render texture (a minimap camera's image).
class RawImage : public Graphic {
public:
    std::string texture;
    Rect uvRect;  // part of the texture shown, normalised
    template <class V> void Fields(V& v) {
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("texture", texture);
        v("uvRect", uvRect);
    }
    void Populate(UIMesh& mesh, const Rect& r, const Mat4& toScreen) override;
};
