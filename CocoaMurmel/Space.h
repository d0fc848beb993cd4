// One neighbourhood space of the visualisation as the control application keeps it: name,
// search type, visibility, colour and the number of neighbourhood behaviours that use it. It is
// not the space library's class of the same name. The global settings hold the spaces (shared:
// a neighbourhood keeps its space as long as it lives); each space owns its row view, loaded from
// SpaceView.ui, and the delayed re-show that neighbourhoods ask for.
#pragma once

#include "Color.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;
namespace Ui { class SpaceView; }

class Space : public QObject {
    Q_OBJECT
public:
    // initWithIndex: named "Neighborhood_<index>" (or `name` when one is given), type "NTree",
    // hidden; sends its colour, red, under its name.
    explicit Space(unsigned index, const QString& name = QString());
    ~Space() override;

    // The row's remove command: asks the global settings to remove this space.
    void removeSpace();

    QWidget* guiView() const { return guiView_.get(); }

    const QString& spaceName() const { return spaceName_; }
    // Refused with a beep once the visualisation knows the space by its name (fixName()).
    void setSpaceName(const QString& name);
    bool nameIsFixed() const { return nameIsFixed_; }
    void fixName() { nameIsFixed_ = true; }

    const QString& spaceType() const { return spaceType_; }
    void setSpaceType(const QString& type) { spaceType_ = type; }

    bool spaceVisibility() const { return spaceVisibility_; }
    // Sends "/ShowSpace" with name and colour when on, "/HideSpace" when off.
    void setSpaceVisibility(bool visible);

    const Color& spaceColorData() const { return spaceColorData_; }
    // Sends "/SetSpaceColor".
    void setSpaceColorData(const Color& colour);

    // Kept by the neighbourhood behaviours that use the space; sends nothing.
    unsigned behaviorCount() const { return behaviorCount_; }
    void setBehaviorCount(unsigned count);

    // A neighbourhood that hid the space for an assignment asks for it to be shown again 0.1
    // seconds later. The call belongs to the space: removing the space or resetting the simulation
    // cancels it, and a space that was removed is never shown again (behaviours that still use
    // it may keep assigning in it until they are removed).
    void showAgainLater();
    void cancelShowAgain() { showAgainTimer_.stop(); }
    bool showAgainPending() const { return showAgainTimer_.isActive(); }

    // Called by the global settings when the space leaves their list.
    void setRemoved();
    bool isRemoved() const { return removed_; }

signals:
    void spaceNameChanged();
    void spaceVisibilityChanged();
    void spaceColorDataChanged();
    void behaviorCountChanged();

private:
    std::unique_ptr<Ui::SpaceView> ui_;
    std::unique_ptr<QWidget> guiView_;
    QString spaceName_;
    QString spaceType_;
    bool spaceVisibility_ = false;
    Color spaceColorData_;
    unsigned behaviorCount_ = 0;
    bool nameIsFixed_ = false;
    bool removed_ = false;
    QTimer showAgainTimer_;
};
