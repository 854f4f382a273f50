// A header of the windows layer.
#pragma once
