#pragma once
class Connection;
// Fills an empty database (schema and base rows already there) with a small,
// realistic trading company. Deterministic: the same data every time.
void createDemoCompany(Connection &c);
