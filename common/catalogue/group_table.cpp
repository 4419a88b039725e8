#include "common/catalogue/group_table.h"
#include "common/catalogue/group_rows.h"

const GroupTable* GroupTemplateTable() {
    return &qorv::catalogue::kTemplateGroups;
}
