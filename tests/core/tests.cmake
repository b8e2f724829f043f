# Tests of src/core
