#pragma once

#include <QString>
#include <vector>

// The fields of a participant (Tdnp) as the windows show them, one row a field, top to bottom: the
// participant tab of frmdnp and the two participant dialogs (frmbarudnp, frmeditdnp) build their
// boxes, labels, Enter chains and field mapping from this one table. A field of Tdnp that the
// clerk sees is one more row here.
namespace ParticipantFields {

enum class Control { TextBox, DatePicker, ComboBox };

struct Field {
    int field;                 // position in Tdnp
    Control control;           // in the dialogs; frmdnp shows every field in a text box
    QString caption;           // the label in frmbarudnp and on frmdnp's tab
    QString editCaption;       // the label in frmeditdnp
    const char* dialogControl; // objectName of the dialogs' control
    const char* dialogLabel;   // objectName of the dialogs' label
    const char* browseBox;     // objectName of the box on frmdnp's tab
    int characterLimit;        // at most this many characters in the dialogs; 0 for none
    bool inEditDialog;         // whether frmeditdnp shows and writes it
    // The place on Tab in frmbarudnp and in frmeditdnp, counted with the two buttons (SIMPAN, TUTUP)
    // at the places that dialog gives them.
    int newTab;
    int editTab;
};

// Where SIMPAN stands on Tab in each dialog; TUTUP follows it.
inline constexpr int saveTabInNew = 10;
inline constexpr int saveTabInEdit = 0;

// Every field shown, in the order the boxes stand.
const std::vector<Field>& all();
// The row of a field of Tdnp, or nullptr when no window shows it.
const Field* of(int field);

} // namespace ParticipantFields
