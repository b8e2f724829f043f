# Tests of src/settings
