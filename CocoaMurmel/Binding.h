// How a view's controls are tied to a model, in place of bindings and key-value observing.
// Each helper shows the model's value in the control now and whenever the model emits `changed`
// (with the control's signals blocked, so showing a value never sends a second command), and
// hands every user edit to `set`, which calls the model's setter. `get` and `set` are callables;
// `changed` is a pointer to a signal of `model`. The model stays the only owner of the value.
//
//     binding::bindDoubleSpinBox(ui.rateSpinBox, this, &GlobalSettings::simulationRateChanged,
//                                [this] { return simulationRate(); },
//                                [this](double rate) { setSimulationRate(float(rate)); });
#pragma once

#include "Color.h"
#include "Platform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace binding {

// Edits arrive when the user commits them (return, focus change, arrow step), not per keystroke.
template <class Model, class Signal, class Get, class Set>
void bindDoubleSpinBox(QDoubleSpinBox* box, Model* model, Signal changed, Get get, Set set)
{
    box->setKeyboardTracking(false);
    auto show = [box, get] {
        const QSignalBlocker blocker(box);
        box->setValue(static_cast<double>(get()));
    };
    show();
    QObject::connect(model, changed, box, show);
    QObject::connect(box, &QDoubleSpinBox::valueChanged, model, [set](double value) { set(value); });
}

template <class Model, class Signal, class Get, class Set>
void bindSpinBox(QSpinBox* box, Model* model, Signal changed, Get get, Set set)
{
    box->setKeyboardTracking(false);
    auto show = [box, get] {
        const QSignalBlocker blocker(box);
        box->setValue(static_cast<int>(get()));
    };
    show();
    QObject::connect(model, changed, box, show);
    QObject::connect(box, &QSpinBox::valueChanged, model, [set](int value) { set(value); });
}

// Only clicks by the user (or click()) reach the model.
template <class Model, class Signal, class Get, class Set>
void bindCheckBox(QAbstractButton* box, Model* model, Signal changed, Get get, Set set)
{
    auto show = [box, get] {
        const QSignalBlocker blocker(box);
        box->setChecked(static_cast<bool>(get()));
    };
    show();
    QObject::connect(model, changed, box, show);
    QObject::connect(box, &QAbstractButton::clicked, model, [set](bool checked) { set(checked); });
}

// The edited text goes to the model when editing finishes; a model that refuses it emits
// `changed`, which puts its own value back in the field.
template <class Model, class Signal, class Get, class Set>
void bindLineEdit(QLineEdit* edit, Model* model, Signal changed, Get get, Set set)
{
    auto show = [edit, get] {
        const QSignalBlocker blocker(edit);
        edit->setText(get());
    };
    show();
    QObject::connect(model, changed, edit, show);
    QObject::connect(edit, &QLineEdit::editingFinished, model, [edit, set] { set(edit->text()); });
}

template <class Model, class Signal, class Get>
void bindLabel(QLabel* label, Model* model, Signal changed, Get get)
{
    auto show = [label, get] { label->setText(get()); };
    show();
    QObject::connect(model, changed, label, show);
}

// A button that shows a colour and opens the colour panel (with opacity) when clicked.
template <class Model, class Signal, class Get, class Set>
void bindColorButton(QPushButton* button, Model* model, Signal changed, Get get, Set set)
{
    auto show = [button, get] {
        const Color colour = get();
        button->setStyleSheet(QStringLiteral("background-color: %1;")
                                  .arg(colour.toQColor().name(QColor::HexArgb)));
    };
    show();
    QObject::connect(model, changed, button, show);
    QObject::connect(button, &QPushButton::clicked, model, [get, set] {
        if (const std::optional<QColor> chosen = cocoa::runColorPanel(get().toQColor()))
            set(Color::fromQColor(*chosen));
    });
}

}  // namespace binding
