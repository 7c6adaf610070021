#pragma once
// The main flow: one call is Lookfar's whole life.
void RunMain();
