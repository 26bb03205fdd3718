// SPDX-License-Identifier: MIT
#pragma once

// A form for the toolkit's own tests: the main window's place and size with a
// picture box holding the program's picture, built in code, so that what the
// components do is tested without the program's window and its handlers.

#include "tests/support/reference_picture.h"
#include "toolkit/form.h"
#include "toolkit/image.h"

namespace test_support {

class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner)
        : TForm(owner)
    {
        SetBounds(547, 132, 496, 486);
        Image1 = TComponent::Create<TImage>(this);
        Image1->SetParent(this);
        Image1->SetBounds(96, 160, 169, 153);
        std::vector<uint8_t> jpeg = PictureFile();
        Image1->Picture().LoadFromData(Block("TJPEGImage", int32_t(jpeg.size()), jpeg));
        CreateHandle();
    }

    /// Makes the picture box a square of this side, as the main window's slider does.
    void SetContentSide(int side) { Image1->SetBounds(Image1->Left(), Image1->Top(), side, side); }

    TImage* Image1 { nullptr };
};

}
