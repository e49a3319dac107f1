/*
 * Implements how a control's link finds its field, enters edit and passes table events to the
 * callbacks the control set, and how a designed window's controls are bound to a data module.
 * bindDataControls lets each control resolve its own source names. It collects every name that
 * resolves to nothing and every declared field that is missing, then throws once with all of them
 * joined.
 */
#include "fielddatalink.h"

#include "store/field.h"
#include "store/table.h"

#include <QWidget>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

TField *TFieldDataLink::Field() const
{
    TTable *table = DataSet();
    // An empty field name never finds a field.
    if (!table || !table->Active() || m_fieldName.isEmpty())
        return nullptr;
    return table->FindField(m_fieldName);
}

bool TFieldDataLink::Active() const
{
    return DataSet() && DataSet()->Active();
}

bool TFieldDataLink::Editing() const
{
    // A link without a source counts as inactive.
    const TDataSetState state = DataSource() ? DataSource()->State() : TDataSetState::Inactive;
    return state == TDataSetState::Edit || state == TDataSetState::Insert;
}

bool TFieldDataLink::Edit()
{
    TField *field = Field();
    if (!field || field->ReadOnly())
        return false;
    // Enters edit only when not already in Edit or Insert. The state is read back afterwards, so a
    // table that stays out of edit gives false.
    if (!Editing())
        DataSet()->Edit();
    return Editing();
}

void TFieldDataLink::dataEvent(TDataEvent event, TField *field)
{
    switch (event) {
    case TDataEvent::UpdateRecord:
        if (onUpdateRecord)
            onUpdateRecord();
        break;
    case TDataEvent::StateChanged:
        if (onStateChange)
            onStateChange();
        break;
    case TDataEvent::FieldChanged:
        // A field change reaches the control only for its own field (names compared
        // case-insensitively); a null field counts as a change to every field.
        if (field && field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) != 0)
            break;
        [[fallthrough]];
    default:
        if (onDataChange)
            onDataChange();
        break;
    }
}

std::optional<QString> TFieldDataLink::shownText(const QString &fieldName) const
{
    // Answers only for the link's own field, and only if the control set the callback.
    if (!displayText || m_fieldName.compare(fieldName, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return displayText();
}

bool TFieldDataLink::takeFocus(const QString &fieldName)
{
    if (!focus || m_fieldName.compare(fieldName, Qt::CaseInsensitive) != 0)
        return false;
    focus();
    return true;
}

void bindDataControls(QWidget *root, QObject *dataModule)
{
    const QString prefix = dataModule->objectName() + u'.';
    const auto find = [&](const QString &name) -> TDataSource * {
        if (name.isEmpty())
            return nullptr;
        const QString child =
            name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name;
        return dataModule->findChild<TDataSource *>(child);
    };
    QStringList unresolved;
    QString binding; // the control being bound, for the report
    const TDataAware::SourceResolver resolve = [&](const QString &name) {
        TDataSource *source = find(name);
        // An empty name is no error: the control then has no source.
        if (!source && !name.isEmpty())
            unresolved.append(u"%1: no data source '%2'"_s.arg(binding, name));
        return source;
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        auto *control = dynamic_cast<TDataAware *>(widget);
        if (!control)
            continue;
        binding = widget->objectName();
        control->bindSources(resolve);
        // A field the table declares must exist; a table that takes its fields from its file
        // has none to check against before it opens.
        const QString field = widget->property("DataField").toString();
        const QString source = widget->property("DataSource").toString();
        // find rather than resolve is used here, so a missing source is reported only once.
        const TDataSource *dataSource = find(source);
        const TTable *table = dataSource ? dataSource->DataSet() : nullptr;
        if (!field.isEmpty() && table && table->FieldCount() > 0 && !table->FindField(field))
            unresolved.append(u"%1: no field '%2' in %3"_s.arg(binding, field, source));
    }
    // A name in a designed window that resolves to nothing would leave a control silently
    // empty: the window is not fit to show.
    if (!unresolved.isEmpty())
        throw std::invalid_argument(unresolved.join(u"; "_s).toStdString());
}
