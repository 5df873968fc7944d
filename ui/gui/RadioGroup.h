// A captioned box of radio buttons with one choice among them, as the wizard's first steps show the
// model, the direction and the link: the buttons top to bottom in the order given, the first one
// starting the group.
#pragma once

#include <functional>
#include <span>
#include <vector>

class wxRadioButton;
class wxSizer;
class wxStaticBoxSizer;
class wxWindow;

class CRadioGroup {
public:
    // Makes the box in pParent with a button per id and label (the controls' ids and captions, in
    // group order) and returns the box's sizer.
    wxSizer* Create(wxWindow* pParent, const char* szCaption, std::span<const int> anIds,
                    std::span<const char* const> aszLabels);

    // wxGTK does not widen a group box for its caption: a caption wider than the buttons is cut
    // unless the box is widened for it.
    void WidenToCaption();

    void Check(size_t nIndex);
    // The position of the checked button in the group, -1 when none is.
    int CheckedIndex() const;
    // fnClicked gets the position of each button the user clicks.
    void OnClick(const std::function<void(int nIndex)>& fnClicked);

private:
    wxStaticBoxSizer* m_pGroup = nullptr;
    std::vector<wxRadioButton*> m_apButtons;
};
